/* GLUT's idle and display handlers for the page, and a frame's calls: the
 * idle calls due and the display they post, made in one call from the
 * page's loop (glut_loop.js), where each call between the module and
 * JavaScript costs more than a handler's own work. */
#include <GL/glut.h>
#include <emscripten/emscripten.h>

/* glut_loop.js: the loop told that an idle handler is set (fresh: none
 * was, so its clock starts) or cleared, and asked for a frame. */
extern void glutLoopIdle(int set, int fresh);
extern void glutLoopRequest(void);

static struct {
    void (*idle)(void);
    void (*display)(void);
    int redisplay;
    /* inside web_glut_frame: the frame asks for the next once, at its end */
    int inFrame;
} loop;

void glutIdleFunc(void (*handler)(void))
{
    const int fresh = handler && !loop.idle;
    loop.idle = handler;
    glutLoopIdle(handler != NULL, fresh);
}

void glutDisplayFunc(void (*handler)(void)) { loop.display = handler; }

void glutPostRedisplay(void)
{
    if (!loop.display)
        return;
    loop.redisplay = 1;
    if (!loop.inFrame)
        glutLoopRequest();
}

/* Emscripten's GLUT posts a redisplay from JavaScript (its main loop's
 * start, a reshaped window). */
EMSCRIPTEN_KEEPALIVE void web_glut_post_redisplay(void) { glutPostRedisplay(); }

/* Up to calls idle calls (fewer if the handler is cleared on the way), then
 * the display if one is posted, drawn unless mayDisplay is 0 (the page's
 * preMainLoop said no). Returns the idle calls made times 4, plus 2 if
 * another frame is wanted, plus 1 if a display was due. */
EMSCRIPTEN_KEEPALIVE int web_glut_frame(int calls, int mayDisplay)
{
    loop.inFrame = 1;
    int made = 0;
    for (; made < calls && loop.idle; ++made)
        loop.idle();
    int due = 0;
    if (loop.redisplay && loop.display) {
        loop.redisplay = 0;
        due = 1;
        if (mayDisplay)
            loop.display();
    }
    loop.inFrame = 0;
    return made * 4 + (loop.idle || loop.redisplay ? 2 : 0) + due;
}
