/* The WebGL backend: one program whose matrices are an array of uniforms
 * (its shaders in backend_webgl.js.in, begun when the page makes the context),
 * the plan's vertices and indices in two buffers bound once, and each
 * frame's calls queued in the module's memory and made in one step into
 * JavaScript (each step costs more than the call it makes). */
#include "backends.h"
#include "webgl_calls.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* backend_webgl.js.in */
extern void webglPlayCalls(const void *words, size_t count);
/* The layer's program, begun when the page made the context, or now;
 * returns the matrices' slots, 0 where the context is lost. */
extern int webglMakeProgram(void);
enum { PROGRAM_READY, PROGRAM_REJECTED, CONTEXT_LOST };
extern int webglProgramReady(char *why, size_t size);
/* The page told why nothing more is drawn, and the module stopped. */
extern void layerStopped(const char *why);

typedef union {
    int32_t i;
    float f;
} Word;

/* What WebGL holds, and the state last set there. Without 32-bit indices
 * (OES_element_index_uint, which WebGL 1 may lack) each run's vertices are
 * gathered into the scratch buffer and drawn with the matrix of slot 0. */
static struct {
    int slots, wideIndices;
    GLuint vertexBuffer, indexBuffer, scratchBuffer;
    Vertex *scratch;
    size_t scratchCapacity;
    uint32_t matrix; /* the frame's matrix in slot 0 when gathering */
    int depthTest;
    float pointSize;
    float clearColour[4]; /* GL's is 0, 0, 0, 0 to start */
    struct {
        Word *w;
        size_t count, capacity;
    } calls;
    char why[640]; /* why it cannot draw */
} gpu;

static Word *queue(int32_t call, size_t arguments)
{
    gpu.calls.w = growArray(gpu.calls.w, &gpu.calls.capacity, gpu.calls.count + 1 + arguments,
                            sizeof(Word));
    Word *w = &gpu.calls.w[gpu.calls.count];
    w->i = call;
    gpu.calls.count += 1 + arguments;
    return w + 1;
}

static void play(void)
{
    if (gpu.calls.count > 0)
        webglPlayCalls(gpu.calls.w, gpu.calls.count);
    gpu.calls.count = 0;
}

/* The program and buffers asked for when the backend is chosen (at the
 * programs' first glViewport), without waiting on WebGL: the browser
 * compiles and links while the module goes on to its first frame. */
static void prepare(void)
{
    /* The page asked for it when it made the context (software.js's
     * webglOffered), before the GPU side was busy with the page's first
     * paint, so this is answered at once. */
    gpu.wideIndices = emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(),
                                                        "OES_element_index_uint");
    /* Its shaders and program are the JavaScript's, which checks each
     * object WebGL gives: a lost context gives none, and draws nothing. */
    const int slots = webglMakeProgram();
    gpu.slots = slots > 0 ? slots : 1;
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glGenBuffers(1, &gpu.scratchBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    if (gpu.wideIndices) {
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SlottedVertex), (const void *)0);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SlottedVertex),
                              (const void *)offsetof(SlottedVertex, rgba));
        glVertexAttribPointer(2, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(SlottedVertex),
                              (const void *)offsetof(SlottedVertex, slot));
        glEnableVertexAttribArray(2);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, gpu.scratchBuffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void *)0);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              (const void *)offsetof(Vertex, rgba));
        glVertexAttrib1f(2, 0);
    }
    /* A context restored after a loss starts again from GL's state. */
    gpu.matrix = UINT32_MAX;
    gpu.depthTest = GL_FALSE;
    gpu.pointSize = 0;
    memset(gpu.clearColour, 0, sizeof gpu.clearColour);
}

/* Asked once, before the first frame is drawn: one wait on WebGL, for the
 * link, and the program used; the shaders' compile status only when it
 * failed, to say which. */
static const char *whyNotReady(void)
{
    switch (webglProgramReady(gpu.why, sizeof gpu.why)) {
    case PROGRAM_READY:
        return NULL;
    case CONTEXT_LOST:
        snprintf(gpu.why, sizeof gpu.why, "the browser took back the WebGL context before the first frame");
        return gpu.why;
    default:
        return gpu.why;
    }
}

/* Before the first frame: the page is told, and the module stops, when
 * WebGL cannot draw. A context lost meanwhile is not a failure of the
 * shaders: the page has been told of the loss, and where it said to draw
 * in software from now, that backend is asked instead. */
static const char *ready(void)
{
    const char *why = whyNotReady();
    if (why && !softwareDraws())
        layerStopped(why);
    return why;
}

static int slots(void) { return gpu.slots; }

static void setDepthTest(int on)
{
    if (on == gpu.depthTest)
        return;
    queue(CALL_DEPTH_TEST, 1)->i = on;
    gpu.depthTest = on;
}

static void setPointSize(unsigned mode, float size)
{
    if (mode == GL_POINTS && size != gpu.pointSize) {
        queue(CALL_POINT_SIZE, 1)->f = size;
        gpu.pointSize = size;
    }
}

static void clearAs(const Run *run)
{
    const float *c = run->clearColour;
    if (memcmp(c, gpu.clearColour, sizeof gpu.clearColour) != 0) {
        Word *w = queue(CALL_CLEAR_COLOR, 4);
        for (int k = 0; k < 4; ++k)
            w[k].f = c[k];
        memcpy(gpu.clearColour, c, sizeof gpu.clearColour);
    }
    queue(CALL_CLEAR, 1)->i = (int32_t)run->clearMask;
}

static void setMatrices(const Matrix *first, size_t count)
{
    Word *w = queue(CALL_MATRICES, 2);
    w[0].i = (int32_t)count;
    w[1].i = (int32_t)(uintptr_t)first;
}

/* The frame run by run, each one's vertices gathered in order. */
static void drawGathered(const FrameToDraw *frame)
{
    for (size_t i = 0; i < frame->runCount; ++i) {
        const Run *run = &frame->runs[i];
        if (run->clear) {
            clearAs(run);
            continue;
        }
        if (run->count == 0)
            continue;
        setDepthTest(run->depthTest);
        if (run->matrix != gpu.matrix) {
            setMatrices(&frame->matrices[run->matrix], 1);
            gpu.matrix = run->matrix;
        }
        setPointSize(run->mode, run->pointSize);
        const Vertices *from = run->source == STORED_VERTICES ? frame->storeVertices
                                                              : frame->frameVertices;
        gpu.scratch = growArray(gpu.scratch, &gpu.scratchCapacity, run->count, sizeof(Vertex));
        for (uint32_t k = 0; k < run->count; ++k)
            gpu.scratch[k] = from->v[from->index[run->first + k]];
        Word *w = queue(CALL_BUFFER_DATA, 2);
        w[0].i = (int32_t)(run->count * sizeof(Vertex));
        w[1].i = (int32_t)(uintptr_t)gpu.scratch;
        w = queue(CALL_DRAW_ARRAYS, 3);
        w[0].i = (int32_t)run->mode;
        w[1].i = 0;
        w[2].i = (int32_t)run->count;
        /* the scratch buffer is filled again for the next run */
        play();
    }
    play();
    gpu.matrix = UINT32_MAX; /* the matrices are numbered again from the next frame */
}

/* The plan's vertices handed to WebGL when it was made again (the scenes'
 * only in their first frames); then each chunk's matrices in one call and
 * each stretch of like runs in one draw. */
static void draw(const FrameToDraw *frame)
{
    if (!gpu.wideIndices) {
        drawGathered(frame);
        return;
    }
    const Plan *plan = frame->plan;
    if (frame->planChanged) {
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(plan->count * sizeof *plan->v), plan->v,
                     GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(plan->indexCount * sizeof *plan->index),
                     plan->index, GL_STATIC_DRAW);
    }
    for (size_t i = 0; i < plan->stepCount; ++i) {
        const Step *step = &plan->steps[i];
        switch (step->kind) {
        case STEP_CLEAR:
            clearAs(&frame->runs[step->run]);
            break;
        case STEP_MATRICES:
            setMatrices(&frame->matrices[step->first], step->count);
            break;
        case STEP_DRAW: {
            setDepthTest(step->depthTest);
            setPointSize(step->mode, step->pointSize);
            Word *w = queue(CALL_DRAW_ELEMENTS, 3);
            w[0].i = (int32_t)step->mode;
            w[1].i = (int32_t)step->count;
            w[2].i = (int32_t)(step->first * sizeof(uint32_t));
            break;
        }
        }
    }
    play();
}

static void viewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

static void state(unsigned name, float *values) { glGetFloatv(name, values); }

const Backend *webglBackend(void)
{
    static const Backend backend = {"WebGL", prepare, ready, slots, draw, viewport, state};
    return &backend;
}
