// GLUT's loop for the page, in place of Emscripten's timer: one animation-frame
// callback a frame makes the idle calls the time since the last one holds, at
// one fixed cadence, then the display. The rest of GLUT is Emscripten's.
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

  $glutLoop__deps: ['$glutPace', '$GLUT', '$handleException'],
  $glutLoop__postset: 'Module["glutLoop"] = glutLoop.tally = ' +
    '{cadence: glutPace.cadence, most: glutPace.most, idleCalls: 0, frames: 0};',
  $glutLoop: {
    // When the next idle call is due, on the frames' clock.
    next: 0,
    requested: false,
    redisplay: false,
    // Set by an uncaught error in a handler: the loop ends there, as
    // Emscripten's timer did.
    stopped: false,
    // What the page and its tests read (Module.glutLoop): the pace, and the
    // idle calls and frames made so far.
    tally: null,
    request: function() {
      if (glutLoop.requested || glutLoop.stopped || ABORT)
        return;
      glutLoop.requested = true;
      requestAnimationFrame(glutLoop.frame);
    },
    idle: function(calls) {
      for (var i = 0; i < calls && GLUT.idleFunc; ++i) {
        getWasmTableEntry(GLUT.idleFunc)();
        ++glutLoop.tally.idleCalls;
      }
    },
    // One try for the frame's calls, where Emscripten's runIter and
    // callUserCallback took one a call and a closure each.
    frame: function(now) {
      glutLoop.requested = false;
      if (glutLoop.stopped || ABORT)
        return;
      try {
        if (GLUT.idleFunc) {
          var due = glutPace.due(glutLoop.next, now);
          glutLoop.next = due.next;
          glutLoop.idle(due.calls);
        }
        if (glutLoop.redisplay && GLUT.displayFunc) {
          glutLoop.redisplay = false;
          ++glutLoop.tally.frames;
          // The page's preMainLoop (false skips the display) and
          // postMainLoop around it, as Emscripten's loop calls them.
          if (!Module['preMainLoop'] || Module['preMainLoop']() !== false) {
            getWasmTableEntry(GLUT.displayFunc)();
            if (Module['postMainLoop'])
              Module['postMainLoop']();
          }
        }
      } catch (e) {
        glutLoop.stopped = e !== 'unwind';
        handleException(e);
      }
      if (GLUT.idleFunc || glutLoop.redisplay)
        glutLoop.request();
    },
  },

  glutIdleFunc__proxy: 'sync',
  glutIdleFunc__deps: ['$glutLoop', '$glutPace', '$GLUT'],
  glutIdleFunc__sig: 'vi',
  glutIdleFunc: function(func) {
    // The clock starts with the handler: the first call is due a cadence on.
    if (func && !GLUT.idleFunc)
      glutLoop.next = performance.now() + glutPace.cadence;
    GLUT.idleFunc = func;
    if (func)
      glutLoop.request();
  },

  glutPostRedisplay__proxy: 'sync',
  glutPostRedisplay__deps: ['$glutLoop', '$GLUT'],
  glutPostRedisplay__sig: 'v',
  glutPostRedisplay: function() {
    if (!GLUT.displayFunc)
      return;
    glutLoop.redisplay = true;
    glutLoop.request();
  },
});
