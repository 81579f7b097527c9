/* The software backend: each frame's runs drawn by soft_raster.c into RGBA
 * rows in the module's memory and put into the canvas's 2D context, where
 * the canvas has no WebGL context (the browser offers none, turned it off,
 * or the page lost it). */
#include "backends.h"
#include "soft_raster.h"

#include <GL/gl.h>
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <string.h>

static struct {
    int asked;   /* by the page, or the canvas had no WebGL context */
    int checked; /* for a WebGL context, once */
    int started; /* a frame shown, the page told */
    int viewportSet;
    int viewport[4];
    SoftTarget target;
} soft;

/* The canvas the module draws on; the page may have put a fresh one in
 * place of one whose WebGL context was lost (Module.canvas follows it). */
EM_JS(int, softwareCanvasWidth, (void), { return Module.canvas.width; })
EM_JS(int, softwareCanvasHeight, (void), { return Module.canvas.height; })

/* The rows into the canvas's 2D context. The ImageData's view of the
 * module's memory is kept until the memory grows or the picture moves or
 * changes size. The page hears of the first frame (Module.drawsInSoftware). */
EM_JS(void, softwareShow, (const uint8_t *rgba, int width, int height, int first), {
    var canvas = Module.canvas, kept = softwareShow;
    if (kept.canvas !== canvas) {
        kept.canvas = canvas;
        kept.context = canvas.getContext("2d", {alpha: false});
        kept.image = null;
    }
    if (!kept.context)
        throw new Error("the canvas gives no 2D context to draw on in software");
    var image = kept.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba ||
        image.width !== width || image.height !== height)
        image = kept.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                                           width, height);
    kept.context.putImageData(image, 0, 0);
    if (first && Module.drawsInSoftware)
        Module.drawsInSoftware();
})

int softwareDraws(void)
{
    /* Asked once: a canvas never gains a WebGL context it lacked; the page
     * says when one is lost (web_draw_in_software) and when the browser
     * gave it back (web_draw_with_webgl). */
    if (!soft.asked && !soft.checked) {
        soft.checked = 1;
        soft.asked = emscripten_webgl_get_current_context() == 0;
    }
    return soft.asked;
}

EMSCRIPTEN_KEEPALIVE void web_draw_in_software(void)
{
    soft.asked = 1;
    soft.checked = 1;
}

/* The canvas (the page's #canvas, the one whose context the browser
 * restored) made the module's WebGL context again, with the attributes the
 * page made it with; 0 where it gives none. */
EMSCRIPTEN_KEEPALIVE int web_draw_with_webgl(void)
{
    EmscriptenWebGLContextAttributes asked;
    emscripten_webgl_init_context_attributes(&asked);
    asked.alpha = 0;
    asked.depth = 1;
    asked.stencil = 0;
    asked.antialias = 0;
    asked.majorVersion = 1;
    asked.minorVersion = 0;
    asked.enableExtensionsByDefault = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &asked);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        return 0;
    soft.asked = 0;
    soft.checked = 1;
    return 1;
}

/* The page hears of the first frame drawn after each change to software. */
static void prepare(void) { soft.started = 0; }
static const char *ready(void) { return NULL; }

/* The plan is not drawn from: runs are drawn one by one. */
static int slots(void) { return 1; }

static void viewport(int x, int y, int width, int height)
{
    const int v[4] = {x, y, width, height};
    memcpy(soft.viewport, v, sizeof v);
    soft.viewportSet = 1;
}

/* Over the picture kept from the last frame (GL keeps the colour buffer
 * until it is cleared), at the canvas's size. */
static void draw(const FrameToDraw *frame)
{
    SoftTarget *t = &soft.target;
    const int width = softwareCanvasWidth(), height = softwareCanvasHeight();
    if (width != t->width || height != t->height) {
        softResize(t, width, height);
        const float black[4] = {0, 0, 0, 1};
        softClear(t, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, black);
    }
    if (soft.viewportSet)
        memcpy(t->viewport, soft.viewport, sizeof t->viewport);
    /* Matrix is 16 floats, column-major, as the rasteriser takes them. */
    softDrawRuns(t, frame->runs, frame->runCount, frame->matrixCount ? frame->matrices[0].m : NULL,
                 frame->frameVertices, frame->storeVertices);
    softwareShow(t->rgba, t->width, t->height, !soft.started);
    soft.started = 1;
}

/* Nothing else of GL's state is kept in software. */
static void state(unsigned name, float *values)
{
    (void)name;
    (void)values;
}

const Backend *softwareBackend(void)
{
    static const Backend backend = {"software", prepare, ready, slots, draw, viewport, state};
    return &backend;
}
