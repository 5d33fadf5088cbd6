#pragma once
// The seven parts of the show, each in a unit of its own.
#include "show/qPart1.h"
#include "show/qPart2.h"
#include "show/qPart3.h"
#include "show/qPart4.h"
#include "show/qPart4_5.h"
#include "show/qPart5.h"
#include "show/qPart6.h"
