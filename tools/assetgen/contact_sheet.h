/*
 * Declares writeContactSheet, which draws the reviews into one PNG and reports success.
 */
#pragma once
#include "assets.h"

namespace assetgen {
bool writeContactSheet(const std::vector<Review>& reviews, const std::string& path);
}
