// The console's rows as text: the live region that screen readers read out
// as questions and reports appear, and the text that "Copy text" and the
// copy keys put on the clipboard.
const live = document.getElementById('console-text');
let consoleText = '';

// One element a row in the live region, and only the rows that changed are
// replaced, so each is read out once.
export function showText(text) {
  consoleText = text;
  const rows = text ? text.split('\n') : [];
  while (live.children.length < rows.length) live.append(document.createElement('div'));
  while (live.children.length > rows.length) live.lastChild.remove();
  rows.forEach((row, i) => {
    if (live.children[i].textContent !== row) live.children[i].textContent = row;
  });
}

export function copyText() {
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(consoleText).catch(() => {});
  }
}
