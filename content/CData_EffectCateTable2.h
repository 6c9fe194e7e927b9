// Level 2 of the effect categories: an effect tone of an effect track.
#pragma once

#include "content/CData_EffectCateBase.h"

class CData_EffectCateTable2 : public CData_EffectCateBase {};
