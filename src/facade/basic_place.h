// For the facade's own sources: the place of a byte of a text, as the
// facade gives places (basic.h: BasicErrorPlace).
#pragma once

#include "basic.h"

// The place of the byte `at` of the text from `text` to `end` (the zero
// that ends it): its offset from `text`, its row and its column, a byte
// order mark that opens the text not counted.
void BasicPlaceIn(const char *text, const char *end, const char *at, BasicErrorPlace *place);
