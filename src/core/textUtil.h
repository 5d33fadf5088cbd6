#pragma once
// Text helpers: tokens, numbers read as the C library's scanf reads them, but
// independent of the process locale.
#include <string>

// Blank, tab, line feed, carriage return, vertical tab or form feed, in any locale.
inline bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads up to `count` numbers as sscanf(text, "%f<sep>%f<sep>...") would, where
// a separator of ' ' matches any run of white space (also none) and any other
// separator must follow the previous number at once. Returns how many were read.
int scanFloats(const char* text, float* out, int count, char separator = ',');
int scanDoubles(const char* text, double* out, int count, char separator = ',');
int scanInts(const char* text, int* out, int count, char separator = ',');
// printf-style formatting in the C locale.
std::string formatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

float parseFloat(const std::string& text);
int tokenCount(const std::string& text, char separator);
int indexInList(const std::string& word, const std::string& list, char separator);
std::string token(int n, const std::string& text, char separator);

std::string intToString(int value);
void fileExtension(const char* path, char* out);
void rawDump(const void* data, int size, const std::string& fileName);
void toLowerCase(std::string& text);
void toUpperCase(std::string& text);
void trimRight(std::string& text, const char* characters);
void trimLeft(std::string& text, const char* characters);
void replaceLeading(std::string& text, const char* characters, char fill);
