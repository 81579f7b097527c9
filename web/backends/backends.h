/* The backends one by one, for the choice between them (backend_choice.c);
 * the GL layer sees only the one chosen (backend.h). */
#ifndef WEB_BACKENDS_H
#define WEB_BACKENDS_H

#include "backend.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Draws with WebGL 1 (backend_webgl.c). */
const Backend *webglBackend(void);

/* Draws in software into the canvas's 2D context (backend_software.c);
 * softwareDraws() says whether it is the one to draw with: the canvas has
 * no WebGL context, or the page said so (web_draw_in_software, when its
 * WebGL context is lost), until the page hands back a context the browser
 * restored (web_draw_with_webgl). */
const Backend *softwareBackend(void);
int softwareDraws(void);
void web_draw_in_software(void);
int web_draw_with_webgl(void);

#ifdef __cplusplus
}
#endif

#endif
