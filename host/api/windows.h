// SPDX-License-Identifier: MIT
// The Windows-style API of the platform layer, in one include.
#pragma once
#include "host/base/types.h"
#include "host/base/kernel.h"
#include "user.h"
#include "gdi.h"
#include "shell.h"
#include "host/base/profile.h"
#include "resource.h"
