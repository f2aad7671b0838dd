// Pin records as the tests build them: the values as read, no changes.
#pragma once

#include "zlmjoin/model.h"

inline item* add_pin(item_list& l, const char* name, int number, int kind = kind_pin, int pol = pol_high,
                     int storage = st_none) {
    item* p = new_pin_item();
    p->pin->name_read = name;
    p->pin->number_read = static_cast<std::int16_t>(number);
    p->pin->kind_read = static_cast<std::int16_t>(kind);
    p->pin->pol_read = static_cast<std::int16_t>(pol);
    p->pin->storage_read = static_cast<std::int16_t>(storage);
    list_insert(l, p);
    return p;
}
