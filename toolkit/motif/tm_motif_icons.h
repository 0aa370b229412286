// The tool-bar icons (XPM data).
#pragma once

extern const char* ButtonOpenMotif_open_22x22[];
extern const char* ButtonOpenMotif_save_22x22[];
extern const char* ButtonOpenMotif_quit_22x22[];
