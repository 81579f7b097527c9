/* Frames drawn in software (soft_raster.c) and put into the canvas's 2D
 * context: the page's fallback where WebGL cannot be had. */
#include "soft_backend.h"
#include "soft_raster.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <GL/gl.h>

#include <string.h>

static struct {
    int asked;   /* by the page */
    int started; /* a frame drawn, the page told */
    int viewportSet;
    int viewport[4];
    SoftTarget target;
} soft;

/* The canvas the module draws on; the page may have put a fresh one in
 * place of one whose WebGL context was lost (Module.canvas follows it). */
EM_JS(int, canvasWidth, (void), { return Module.canvas.width; })
EM_JS(int, canvasHeight, (void), { return Module.canvas.height; })

/* The rows into the canvas's 2D context. The ImageData's view of the
 * module's memory is kept until the memory grows or the picture moves or
 * changes size. The page hears of the first frame (Module.drawsInSoftware). */
EM_JS(void, showPicture, (const uint8_t *rgba, int width, int height, int first), {
    var canvas = Module.canvas, kept = showPicture;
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
    return soft.asked || emscripten_webgl_get_current_context() == 0;
}

EMSCRIPTEN_KEEPALIVE void web_draw_in_software(void) { soft.asked = 1; }

void softwareViewport(int x, int y, int width, int height)
{
    soft.viewport[0] = x;
    soft.viewport[1] = y;
    soft.viewport[2] = width;
    soft.viewport[3] = height;
    soft.viewportSet = 1;
}

void softwareFrame(const Run *runs, size_t runCount, const float *matrices, const Vertices *frameVertices,
                   const Vertices *store)
{
    SoftTarget *t = &soft.target;
    const int width = canvasWidth(), height = canvasHeight();
    if (width != t->width || height != t->height) {
        softResize(t, width, height);
        const float black[4] = {0, 0, 0, 1};
        softClear(t, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, black);
    }
    if (soft.viewportSet)
        memcpy(t->viewport, soft.viewport, sizeof t->viewport);
    softDrawRuns(t, runs, runCount, matrices, frameVertices, store);
    showPicture(t->rgba, t->width, t->height, !soft.started);
    soft.started = 1;
}
