#include "timer/TavrinSession.h"
