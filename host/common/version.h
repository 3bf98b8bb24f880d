#pragma once
// The program's version, one definition for both hosts' `--version` and the Windows version
// resource (the resource compiler reads this file too, so it holds macros only).

#define LIRRA_VERSION_TEXT "1.0.1+2"
#define LIRRA_VERSION_NUMBERS 1, 0, 1, 2
#define LIRRA_VERSION_DOTTED "1.0.1.2"
