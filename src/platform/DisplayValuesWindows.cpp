#include <windows.h>

#include <cstring>
#include <string>

#include "common/WideText.h"
#include "platform/Display.h"

namespace platform {

namespace {

// One text value of the open key; empty when it is missing or not text.
std::string TextValue(HKEY key, const wchar_t* name) {
    wchar_t buffer[256];
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return {};
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, buffer, sizeof number);
        return std::to_string(number);
    }
    if (type != REG_SZ) return {};
    size_t length = size / sizeof(wchar_t);
    while (length > 0 && buffer[length - 1] == L'\0') --length;
    return Utf8FromWide(std::wstring(buffer, length));
}

}  // namespace

// The key Windows keeps for the current hardware configuration's display.
bool ReadSystemDisplaySettings(TDisplaySettingsText& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_CONFIG, L"Display\\Settings", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    text.Resolution = TextValue(key, L"Resolution");
    text.BitsPerPixel = TextValue(key, L"BitsPerPixel");
    text.RefreshRate = TextValue(key, L"RefreshRate");
    RegCloseKey(key);
    return true;
}

}  // namespace platform
