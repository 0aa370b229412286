// The HICUM level-0 model card the orbenteq tests start from.
#pragma once

#include "model_card.h"

// Supplies one shared list of parameter names and values that the tests copy and override through
// with(), or bind to directly. Being inline, it can be included by several test sources without
// duplicate definitions. Some expected results are written as plain numbers taken from here, such
// as re 2, rcx 8, rbx 10, cbepar 1e-15, rth 300 and cth 1e-11, so changing one of these entries
// means changing those tests too.
inline const modeltest::Card kOrbenteqCard = {
    {"is", 1e-16},    {"mcf", 1.0},    {"mcr", 1.0},      {"vef", 20},       {"iqf", 0.1},
    {"iqr", 0.01},    {"iqfh", 0.05},  {"tfh", 2},        {"ibes", 1e-18},   {"mbe", 1.02},
    {"ires", 1e-16},  {"mre", 2},      {"ibcs", 1e-16},   {"mbc", 1.03},     {"cje0", 8e-15},
    {"vde", 0.9},     {"ze", 0.5},     {"aje", 2.5},      {"t0", 1e-12},     {"dt0h", 2e-13},
    {"tbvl", 1e-13},  {"tef0", 1e-12}, {"gte", 2},        {"thcs", 3e-11},   {"ahc", 0.1},
    {"tr", 2e-11},    {"rci0", 50},    {"vlim", 0.5},     {"vpt", 5},        {"vces", 0.1},
    {"cjci0", 5e-15}, {"vdci", 0.7},   {"zci", 0.4},      {"vptci", 5},      {"cjcx0", 6e-15},
    {"vdcx", 0.7},    {"zcx", 0.4},    {"vptcx", 5},      {"fbc", 0.3},      {"rbi0", 40},
    {"vr0e", 2.5},    {"vr0c", 20},    {"fgeo", 0.7},     {"rbx", 10},       {"rcx", 8},
    {"re", 2},        {"iscs", 1e-17}, {"msc", 1},        {"cjs0", 4e-15},   {"vds", 0.6},
    {"zs", 0.5},      {"vpts", 100},   {"cbcpar", 2e-15}, {"cbepar", 1e-15}, {"eavl", 15},
    {"kavl", 1.5},    {"alkav", 1e-3}, {"aleav", 1e-3},   {"zetact", 3},     {"zetabet", 3.5},
    {"zetaci", 1.2},  {"alvs", 1e-3},  {"alces", 4e-4},   {"rth", 300},      {"cth", 1e-11},
    {"tjmax", 200}};
