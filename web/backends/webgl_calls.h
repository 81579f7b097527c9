/* The WebGL backend's queue of calls: each call is its number, then its
 * arguments, a 32-bit word each. These numbers are the only list of them:
 * web/CMakeLists.txt writes them into the queue's player
 * (backend_webgl.js.in), which refuses to build without a case for each. */
#ifndef WEB_WEBGL_CALLS_H
#define WEB_WEBGL_CALLS_H

enum {
    CALL_CLEAR_COLOR = 1,   /* red, green, blue, alpha */
    CALL_CLEAR = 2,         /* mask */
    CALL_DEPTH_TEST = 3,    /* on */
    CALL_POINT_SIZE = 4,    /* size */
    CALL_MATRICES = 5,      /* count, address of the first */
    CALL_DRAW_ELEMENTS = 6, /* mode, count, byte offset of the first 32-bit index */
    CALL_DRAW_ARRAYS = 7,   /* mode, first, count */
    CALL_BUFFER_DATA = 8,   /* bytes, address: the array buffer's, streamed */
};

#endif
