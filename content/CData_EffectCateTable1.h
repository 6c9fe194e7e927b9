// Level 1 of the effect categories: an effect track.
#pragma once

#include "content/CData_EffectCateBase.h"

class CData_EffectCateTable1 : public CData_EffectCateBase {};
