// Copy output (#copy-output) and Clear output (#clear-output): all the
// output that the pane keeps, put on the clipboard, and the pane emptied
// (a run goes on printing into it).
//
//   createOutputTools({ copy, clear }, output, { say });
import { plural } from './run.mjs';

export function createOutputTools({ copy, clear }, output, view) {
  copy.addEventListener('click', async () => {
    const text = output.text();
    if (!text) {
      view.say('There is no output to copy.');
      return;
    }
    try {
      await navigator.clipboard.writeText(text);
      view.say(`The output is copied (${plural(text.length, 'character')}).`);
    } catch {
      view.say('The browser did not let the page copy the output: select it in the pane and copy it from there.');
    }
  });
  clear.addEventListener('click', () => {
    output.clear();
    view.say('The output is cleared.');
  });
}
