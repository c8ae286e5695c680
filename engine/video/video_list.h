#pragma once

void FreeAllVideos();
