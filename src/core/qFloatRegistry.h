#pragma once
// Process-wide map from dotted names to published float fields. Entries point
// into the publishing objects; an object that publishes and dies before the
// process ends must withdraw its entries (floatRegistryRemoveRange).
#include <map>
#include <string>

using FloatRegistry = std::map<std::string, float*>;
extern FloatRegistry floatRegistry;

// Inserts name -> field unless the name is registered already.
void floatRegistryPublish(const std::string& name, float* field);
// Removes every entry that points into [begin, end).
void floatRegistryRemoveRange(const void* begin, const void* end);
