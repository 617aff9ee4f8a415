// The screen's language: the address's ?lang=, else the switch's choice
// kept in the browser, else Russian, the program's own screen. The switch
// below the picture; what a new choice does to a run is the caller's.
import {askedLanguage, rewriteLanguage} from './kalvendo-address.js';

// Storage may be refused (privacy settings), and then the address carries
// the choice instead.
const storageKey = 'kalvendo.language';

function storedLanguage() {
  try {
    return localStorage.getItem(storageKey);
  } catch {
    return null;
  }
}

function storeLanguage(chosen) {
  try {
    localStorage.setItem(storageKey, chosen);
    return true;
  } catch {
    return false;
  }
}

const buttons = document.querySelectorAll('#languages button');
// Any other code is the program's own screen, Russian.
let language = (askedLanguage ?? storedLanguage()) === 'en' ? 'en' : 'ru';

export function currentLanguage() {
  return language;
}

// The console's text is read out in the screen's language.
function showLanguage() {
  document.documentElement.lang = language;
  for (const button of buttons) {
    button.setAttribute('aria-pressed', String(button.dataset.lang === language));
  }
}

// The language shown from now on (the program's next run takes it).
export function setLanguage(chosen) {
  language = chosen;
  showLanguage();
}

// onChange(chosen) is called when the switch picks another language, once
// the choice is kept.
export function initLanguageSwitch(onChange) {
  showLanguage();
  for (const button of buttons) {
    button.addEventListener('click', () => {
      const chosen = button.dataset.lang;
      const stored = storeLanguage(chosen);
      if (chosen === language) return;
      rewriteLanguage(stored ? null : chosen);
      onChange(chosen);
    });
  }
}
