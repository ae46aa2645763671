// SPDX-License-Identifier: MIT
// Settings that last between runs: what the user chose, by section and key,
// kept by the backend (Qt: the user's settings in the XDG config folder;
// headless: in memory, seeded and read back by the test).
#pragma once
#include "types.h"

// The value of key in section as a decimal number, or nDefault when the key
// is not set or its value is no number that fits 16 bits.
int16_t GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, int16_t nDefault);

// Copies the value (lpDefault when the key is not set) into lpReturnedString,
// cut to nSize - 1 bytes and ended by a NUL. Returns the bytes copied.
int16_t GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                         LPSTR lpReturnedString, int16_t nSize);

// Sets the key to lpString; NULL removes the key. FALSE when there is no
// section or key name.
BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
