#pragma once

void ShutdownNetwork();
