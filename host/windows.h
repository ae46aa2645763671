// The Windows-style API of the platform layer, in one include.
#pragma once
#include "types.h"
#include "kernel.h"
#include "user.h"
#include "gdi.h"
#include "shell.h"
#include "profile.h"
#include "resource.h"
