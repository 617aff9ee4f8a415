// Loading the program, and the line below the picture. An ordinary script
// in the head, before the page's module: it starts fetching and compiling
// kalvendo.wasm at once, loads emscripten's kalvendo.js, and tells each way
// the load can fail in plain words with what to try (no WebAssembly, a file
// the server does not give or gives as something else, a download that
// stalls, a site policy that forbids compiling WebAssembly, a damaged file,
// the page's own module missing). Once the program runs, the service worker
// that keeps the page for use offline.
'use strict';

window.KalvendoLoad = (() => {
  const reload = 'Reload the page; if it stays so, the site lacks some of Kalvendo\'s files.';
  // A download that brings nothing for this long is given up.
  const stallSeconds = 15;
  // This script runs from the head, so that the program starts loading at
  // once: the line below the picture is shown once the body is there (by
  // the page's module, or at the end of parsing without it).
  let status = null;
  let again = null;
  let line = '';
  function show() {
    if (!status) return;
    document.body.dataset.state = load.state;
    status.textContent = line;
    again.hidden = load.state !== 'ended' && load.state !== 'failed';
    if (load.state === 'failed') again.textContent = 'Reload';
  }

  const load = {
    state: 'loading',  // loading, running, ended or failed
    setState(state, text) {
      load.state = state;
      line = text;
      show();
    },
    fail(reason, advice) {
      if (load.state === 'failed') return;
      load.setState('failed', 'Kalvendo could not start: ' + reason + '. ' + advice);
    },
    // Calls start once the program is ready to run.
    whenReady(start) {
      starter = start;
      if (ready) starter();
    },
    // Shows the line below the picture (once the body has been parsed).
    showLine() {
      if (status) return;
      status = document.getElementById('status');
      again = document.getElementById('again');
      document.getElementById('bar').hidden = false;
      again.addEventListener('click', () => {
        if (load.state === 'failed') location.reload();
      });
      if (load.state === 'loading') line = status.textContent;
      show();
    },
  };
  let ready = false;
  let starter = null;

  class LoadError extends Error {
    constructor(reason, advice) {
      super(reason);
      this.advice = advice;
    }
  }

  let forbiddenByPolicy = false;
  document.addEventListener('securitypolicyviolation', (event) => {
    if (/wasm|eval/.test(event.blockedURI) || /wasm|eval/.test(event.violatedDirective)) forbiddenByPolicy = true;
  });

  function explain(error) {
    if (error instanceof LoadError) return error;
    if (forbiddenByPolicy || /Content Security Policy|CSP|wasm-eval|unsafe-eval/.test(String(error))) {
      return new LoadError('this site\'s Content-Security-Policy does not allow WebAssembly',
                           'The site must allow it with \'wasm-unsafe-eval\' in script-src.');
    }
    if (error instanceof TypeError) {
      return new LoadError('its file kalvendo.wasm could not be fetched',
                           'Check the network connection and reload the page.');
    }
    return new LoadError('its file kalvendo.wasm is damaged (' + error.message + ')', reload);
  }

  // The module, fetched and compiled while kalvendo.js loads; a download
  // that stalls is aborted.
  async function compile() {
    const aborter = new AbortController();
    let stalled = false;
    let watchdog = 0;
    const watch = () => {
      clearTimeout(watchdog);
      watchdog = setTimeout(() => {
        stalled = true;
        aborter.abort();
      }, stallSeconds * 1000);
    };
    watch();
    try {
      const response = await fetch('kalvendo.wasm', {credentials: 'same-origin', signal: aborter.signal});
      if (!response.ok) {
        throw new LoadError(('the server did not give its file kalvendo.wasm (HTTP ' + response.status + ' ' +
                             response.statusText).trim() + ')', reload);
      }
      // Each piece that comes puts the watchdog back: a copy of the body is
      // followed, from a second on (most downloads are over by then), while
      // the browser compiles the body itself straight from the network.
      // Piped through a script of ours, each piece cost the first frame
      // about 3 ms.
      const copy = response.clone().body.getReader();
      const follow = () => copy.read().then(({done}) => {
        if (done) return;
        watch();
        follow();
      }, () => {});
      const following = setTimeout(follow, 1000);
      try {
        // Compiled while it downloads where the server says what it is.
        if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm') {
          return await WebAssembly.compileStreaming(response);
        }
        return await WebAssembly.compile(await response.arrayBuffer());
      } finally {
        clearTimeout(following);
        copy.cancel().catch(() => {});
      }
    } catch (error) {
      if (stalled) {
        throw new LoadError('its file kalvendo.wasm stopped coming (nothing came for ' + stallSeconds + ' seconds)',
                            'Check the network connection and reload the page.');
      }
      throw error;
    } finally {
      clearTimeout(watchdog);
    }
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    load.fail('this browser does not run WebAssembly',
              'Open the page in a current Firefox, Chrome, Edge or Safari with WebAssembly on.');
    return load;
  }

  const compiled = compile();
  compiled.catch((error) => {
    const why = explain(error);
    load.fail(why.message, why.advice);
  });
  let instantiating = false;
  window.Module = {
    instantiateWasm(imports, receive) {
      instantiating = true;
      compiled.then((module) => WebAssembly.instantiate(module, imports))
          .then((instance) => receive(instance), (error) => {
            const why = explain(error);
            load.fail(why.message, why.advice);
          });
      return {};
    },
    onAbort(what) {
      if (load.state === 'loading') load.fail('it stopped while loading (' + what + ')', reload);
    },
    onRuntimeInitialized() {
      ready = true;
      if (starter && load.state === 'loading') starter();
      keepForOffline();
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  const script = document.createElement('script');
  script.src = 'kalvendo.js';
  script.async = true;
  script.onerror = () => load.fail('the server did not give its file kalvendo.js', reload);
  // A file that is not the program (a host's page for missing files) or is
  // cut short runs without asking for its WebAssembly.
  script.onload = () => {
    if (!instantiating) load.fail('its file kalvendo.js is not Kalvendo\'s program or is cut short', reload);
  };
  document.head.append(script);

  // The page's module runs before this event; missing, or served as
  // something else, it leaves the page without its part.
  document.addEventListener('DOMContentLoaded', () => {
    load.showLine();
    if (!window.KalvendoPage) load.fail('its file kalvendo-page.js did not load', reload);
  });

  // Offline use and installing as an app, registered once the page has all
  // its files (the program and the page's module), so a first visit
  // downloads each once; pages opened from a file have none. A new release's
  // worker waits until then too, so no load mixes two releases.
  function keepForOffline() {
    // Looked at only then: the browser's first look at its service workers
    // costs about a millisecond, which the program's first frame waited for.
    if (document.readyState !== 'complete') {
      window.addEventListener('load', keepForOffline, {once: true});
      return;
    }
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    const offer = (worker) => {
      if (worker) worker.postMessage('take over');
    };
    navigator.serviceWorker.register('kalvendo-sw.js').then((registration) => {
      offer(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed') offer(worker);
        });
      });
    }, (error) => {
      console.warn('Kalvendo will not work offline: ' + error);
    });
  }

  return load;
})();
