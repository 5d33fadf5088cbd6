/*
 * Maps names to raw pointers into live float fields and withdraws them by address range.
 */
#include "core/qFloatRegistry.h"

// emplace leaves an existing entry alone, so the first publisher of a name keeps it.
void floatRegistryPublish(const std::string& name, float* field) { floatRegistry.emplace(name, field); }

void floatRegistryRemoveRange(const void* begin, const void* end) {
    const char* b = static_cast<const char*>(begin);
    const char* e = static_cast<const char*>(end);
    for (auto it = floatRegistry.begin(); it != floatRegistry.end();) {
        const char* p = reinterpret_cast<const char*>(it->second);
        // Byte pointers compare against the half-open range, so a field exactly at end is kept.
        if (p >= b && p < e)
            it = floatRegistry.erase(it);
        else
            ++it;
    }
}
