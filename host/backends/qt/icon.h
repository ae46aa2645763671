// SPDX-License-Identifier: MIT
// Icon resources as Qt images.
#pragma once
#include <QIcon>
#include <QImage>

#include "host/api/resource.h"

namespace host::qt {

// The icon's pixels through its 16-colour palette; masked pixels transparent.
QImage IconImage(const ICONRES &icon);
QIcon IconFromResource(const ICONRES *icon);  // an empty icon for nullptr

}  // namespace host::qt
