// SPDX-License-Identifier: MIT
// Settings by section and key, handed to the backend as "Section/Key".
#include "profile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/backends/backend.h"

namespace {

// Fails on a null or empty part and leaves *out alone, so callers never reach the backend with
// half a name.
bool Key(LPCSTR app, LPCSTR key, std::string *out) {
  if (app == NULL || key == NULL || *app == '\0' || *key == '\0') return false;
  *out = std::string(app) + "/" + key;
  return true;
}

// The settings are the backend's.
host::Backend &Settings() { return *host::CurrentBackend(); }

}  // namespace

int16_t GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, int16_t nDefault) {
  std::string key, value;
  if (!Key(lpAppName, lpKeyName, &key) || !Settings().ReadSetting(key, &value)) return nDefault;
  // strtol sets errno on overflow but never clears it, so a stale value would reject a good
  // number.
  errno = 0;
  char *end = nullptr;
  long n = std::strtol(value.c_str(), &end, 10);
  // The whole value must be a number that fits: "12" gives 12, while "12abc", "" and "40000" give
  // nDefault.
  if (end == value.c_str() || *end != '\0' || errno != 0 || n < INT16_MIN || n > INT16_MAX)
    return nDefault;
  return (int16_t)n;
}

int16_t GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                         LPSTR lpReturnedString, int16_t nSize) {
  if (lpReturnedString == NULL || nSize <= 0) return 0;
  std::string key, value;
  if (!Key(lpAppName, lpKeyName, &key) || !Settings().ReadSetting(key, &value))
    value = lpDefault ? lpDefault : "";
  // Keeps a byte for the NUL: "hello" with nSize 4 becomes "hel" and returns 3. The nSize check
  // above keeps the subtraction from wrapping.
  size_t n = std::min(value.size(), (size_t)nSize - 1);
  std::memcpy(lpReturnedString, value.data(), n);
  lpReturnedString[n] = '\0';
  return (int16_t)n;
}

BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  std::string key;
  if (!Key(lpAppName, lpKeyName, &key)) return FALSE;
  // NULL removes the key; an empty string is still written as a value.
  if (lpString == NULL) Settings().RemoveSetting(key);
  else Settings().WriteSetting(key, lpString);
  return TRUE;
}
