// Loading the program: the WebAssembly module fetched and compiled here, so
// that each way it can fail (no WebAssembly, a file the server does not give,
// a site policy that forbids compiling WebAssembly, a damaged file) is told
// on the line below the picture in plain words, with what to try. Then the
// service worker that keeps the page for use offline.
'use strict';

(() => {
  const page = KalvendoPage;
  const reload = 'Reload the page; if it stays so, the site lacks some of Kalvendo\'s files.';

  class LoadError extends Error {
    constructor(reason, advice) {
      super(reason);
      this.advice = advice;
    }
  }

  let forbiddenByPolicy = false;
  document.addEventListener('securitypolicyviolation', (event) => {
    if (/wasm|eval/.test(event.blockedURI)) forbiddenByPolicy = true;
  });

  function explain(error) {
    if (error instanceof LoadError) return error;
    if (forbiddenByPolicy || /Content Security Policy|wasm-eval|unsafe-eval/.test(String(error))) {
      return new LoadError('this site\'s Content-Security-Policy does not allow WebAssembly',
                           'The site must allow it with \'wasm-unsafe-eval\' in script-src.');
    }
    if (error instanceof TypeError) {
      return new LoadError('its file kalvendo.wasm could not be fetched',
                           'Check the network connection and reload the page.');
    }
    return new LoadError('its file kalvendo.wasm is damaged (' + error.message + ')', reload);
  }

  async function instantiate(imports) {
    const response = await fetch('kalvendo.wasm', {credentials: 'same-origin'});
    if (!response.ok) {
      throw new LoadError(('the server did not give its file kalvendo.wasm (HTTP ' + response.status +
                           ' ' + response.statusText).trim() + ')', reload);
    }
    // Compiled while it downloads where the server says what it is.
    if (WebAssembly.instantiateStreaming &&
        response.headers.get('Content-Type') === 'application/wasm') {
      return WebAssembly.instantiateStreaming(response, imports);
    }
    return WebAssembly.instantiate(await response.arrayBuffer(), imports);
  }

  if (page.state === 'failed') return;  // a malformed test date
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    page.fail('this browser does not run WebAssembly',
              'Open the page in a current Firefox, Chrome, Edge or Safari with WebAssembly on.');
    return;
  }

  window.Module = {
    instantiateWasm(imports, receive) {
      instantiate(imports).then((result) => receive(result.instance), (error) => {
        const why = explain(error);
        page.fail(why.message, why.advice);
      });
      return {};
    },
    onAbort(what) {
      if (page.state === 'loading') page.fail('it stopped while loading (' + what + ')', reload);
    },
    onRuntimeInitialized: page.start,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  const script = document.createElement('script');
  script.src = 'kalvendo.js';
  script.async = true;
  script.onerror = () => page.fail('the server did not give its file kalvendo.js', reload);
  document.body.append(script);

  // Offline use and installing as an app; pages opened from a file have none.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('kalvendo-sw.js').catch((error) => {
      console.warn('Kalvendo will not work offline: ' + error);
    });
  }
})();
