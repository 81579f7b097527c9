// What a viewer's facts table says a key does to a camera, for the tests
// that hold applyKey to the table byte by byte.
#pragma once

#include "viewer_facts_table.h"

#include <cctype>
#include <string>

namespace facts {

// The row a byte selects, or null: a row's own letter, and with eitherCase
// its upper case too.
inline const Key *rowOf(const Viewer &v, int byte)
{
    for (const Key &k : v.keys) {
        if (byte == k.key)
            return &k;
        if (v.eitherCase && std::isupper(byte) && std::tolower(byte) == k.key)
            return &k;
    }
    return nullptr;
}

// A field after a change, formed in double precision and stored in the
// field's own type, as the programs store it.
template <class Field>
Field changed(Field field, const Change &c)
{
    switch (c.kind) {
    case 's': return Field(c.value);
    case 't': return Field(double(field) * c.value);
    case 'a': return Field(double(field) + c.value);
    default: return field;
    }
}

// The camera a row's change makes of CAM; axisOf turns the row's letter into
// the camera's own axis value.
template <class Camera, class AxisOf>
Camera afterRow(Camera cam, const Key &k, AxisOf axisOf)
{
    cam.step = changed(cam.step, k.step);
    cam.radius = changed(cam.radius, k.radius);
    if (k.axis != 0)
        cam.axis = axisOf(k.axis);
    return cam;
}

// The table's keys as typed, with their upper case where that acts too: the
// letters random key bursts draw on.
inline std::string letters(const Viewer &v)
{
    std::string s;
    for (const Key &k : v.keys) {
        s += k.key;
        if (v.eitherCase)
            s += char(std::toupper(k.key));
    }
    return s;
}

}  // namespace facts
