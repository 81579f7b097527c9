// GLUT's loop for the page, in place of Emscripten's timer: one animation-frame
// callback a frame makes the idle calls the time since the last one holds, at
// one fixed cadence, then the display, in one call of glut_loop.c. The rest
// of GLUT is Emscripten's.
mergeInto(LibraryManager.library, {
  // How many idle calls a frame makes; no window in it, so that
  // tests/web/loop.test.cjs can hold it to its figures.
  $glutPace: {
    // Milliseconds from one idle call to the next: 250 a second, the pace
    // Emscripten's GLUT means by its 4 ms timer.
    cadence: 4,
    // The most idle calls one frame makes (100 ms of them): a tab shown
    // again, or a page held up, goes on from where it was rather than
    // racing through the time it lost.
    most: 25,
    // The calls due at `now` (milliseconds, the frames' clock) when the
    // next was due at `next`, and when the one after them is due. Time
    // beyond a frame's calls is carried to the next frame, so the pace does
    // not depend on the display's rate; time beyond `most` calls is dropped.
    due: function(next, now) {
      if (!(now >= next))
        return {calls: 0, next: next};
      var calls = Math.floor((now - next) / this.cadence) + 1;
      if (calls > this.most)
        return {calls: this.most, next: now + this.cadence};
      return {calls: calls, next: next + calls * this.cadence};
    },
  },

  $glutLoop__deps: ['$glutPace', '$handleException', 'web_glut_frame'],
  $glutLoop__postset: 'Module["glutLoop"] = glutLoop.tally = ' +
    '{cadence: glutPace.cadence, most: glutPace.most, idleCalls: 0, frames: 0, paused: false, ' +
    'pause: function(on) { glutLoop.pause(on); }};',
  $glutLoop: {
    // When the next idle call is due, on the frames' clock, while an idle
    // handler is set.
    next: 0,
    idling: false,
    requested: false,
    // Set by an uncaught error in a handler: the loop ends there, as
    // Emscripten's timer did.
    stopped: false,
    // What the page and its tests read (Module.glutLoop): the pace, and the
    // idle calls and frames made so far.
    tally: null,
    // The page's pause (Module.glutLoop.pause(true)): no idle calls are
    // made and no frame is asked for on their account; a display posted
    // meanwhile (a reshaped window) is still drawn. On resuming, the idle
    // clock starts again, as for a fresh handler: the time paused is not
    // made up.
    pause: function(on) {
      on = !!on;
      if (glutLoop.tally.paused === on)
        return;
      glutLoop.tally.paused = on;
      if (!on) {
        glutLoop.next = performance.now() + glutPace.cadence;
        if (glutLoop.idling)
          glutLoop.request();
      }
    },
    request: function() {
      if (glutLoop.requested || glutLoop.stopped || ABORT)
        return;
      glutLoop.requested = true;
      requestAnimationFrame(glutLoop.frame);
    },
    // The frame's handlers in one call of the module (glut_loop.c), with
    // the page's preMainLoop before it (false: the display is not drawn)
    // and its postMainLoop after a display, as Emscripten's loop calls
    // them; all in one try.
    frame: function(now) {
      glutLoop.requested = false;
      if (glutLoop.stopped || ABORT)
        return;
      var calls = 0;
      var paused = glutLoop.tally.paused;
      if (glutLoop.idling && !paused) {
        var due = glutPace.due(glutLoop.next, now);
        glutLoop.next = due.next;
        calls = due.calls;
      }
      var again = true;
      try {
        var mayDisplay = !Module['preMainLoop'] || Module['preMainLoop']() !== false;
        var made = _web_glut_frame(calls, mayDisplay);
        glutLoop.tally.idleCalls += made >> 2;
        // Paused, the next frame is asked for by a redisplay or the resume.
        again = (made & 2) !== 0 && !paused;
        if (made & 1) {
          ++glutLoop.tally.frames;
          if (mayDisplay && Module['postMainLoop'])
            Module['postMainLoop']();
        }
      } catch (e) {
        glutLoop.stopped = e !== 'unwind';
        handleException(e);
      }
      if (again)
        glutLoop.request();
    },
  },

  // glut_loop.c's: an idle handler set or cleared, a frame wanted.
  glutLoopIdle__deps: ['$glutLoop', '$glutPace'],
  glutLoopIdle__sig: 'vii',
  glutLoopIdle: function(set, fresh) {
    // The clock starts with the handler: the first call is due a cadence on.
    if (fresh)
      glutLoop.next = performance.now() + glutPace.cadence;
    glutLoop.idling = !!set;
    if (set)
      glutLoop.request();
  },
  glutLoopRequest__deps: ['$glutLoop'],
  glutLoopRequest__sig: 'v',
  glutLoopRequest: function() {
    glutLoop.request();
  },

  // Emscripten's GLUT posts redisplays from JavaScript too.
  glutPostRedisplay__deps: ['web_glut_post_redisplay'],
  glutPostRedisplay__sig: 'v',
  glutPostRedisplay: function() {
    _web_glut_post_redisplay();
  },
});
