// What the page's address asks for: the screen's language (?lang=en or
// ?lang=ru), and for tests today's date and the random seed
// (?date=YYYY-MM-DD&seed=N). The date and the seed go to the program
// packed as kalvendo-contract.js says.
import {packDate} from './kalvendo-contract.js';

const params = new URLSearchParams(location.search);

// The language the address asks for; null when it asks for none.
export const askedLanguage = params.has('lang') ? params.get('lang') : null;

// The test date packed; null when not given, undefined when it is not a day
// of the calendar (a month's 30th of February, a year 0).
function testDate() {
  if (!params.has('date')) return null;
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(params.get('date'));
  if (!match) return undefined;
  const [year, month, day] = match.slice(1).map(Number);
  const date = new Date(2000, month - 1, day);
  date.setFullYear(year);
  if (year < 1 || date.getMonth() !== month - 1 || date.getDate() !== day) return undefined;
  return packDate(year, month, day);
}
const fixedDate = testDate();
const fixedSeed = params.has('seed') ? Number(params.get('seed')) >>> 0 : null;

// The malformed test date as given; null when the date is fine or absent.
export const malformedDate = fixedDate === undefined ? params.get('date') : null;

export function today() {
  if (fixedDate) return fixedDate;
  const now = new Date();
  return packDate(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

export function seed() {
  if (fixedSeed !== null) return fixedSeed;
  return (Date.now() * 1000 + Math.floor((performance.now() * 1000) % 1000)) % 4294967296;
}

// The address with ?lang= set to chosen, or without it for null, in place
// of the current one (no new history entry).
export function rewriteLanguage(chosen) {
  if (chosen === null) {
    params.delete('lang');
  } else {
    params.set('lang', chosen);
  }
  const query = params.toString();
  history.replaceState(history.state, '', location.pathname + (query ? '?' + query : '') + location.hash);
}
