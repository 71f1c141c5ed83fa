// The checks of a node test: each prints its name after "ok" or "FAIL" (a
// quiet test prints only its failures), and finish() prints
// "TEST: N passed, M failed" and ends the process, with status 1 when a
// check failed or none ran.
export function checks(test, { quiet = false } = {}) {
  let passed = 0;
  let failed = 0;
  return {
    check(name, ok, detail = '') {
      if (ok) passed++;
      else failed++;
      if (!ok || !quiet) console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok || !detail ? '' : `: ${detail}`}`);
    },
    finish() {
      console.log(`${test}: ${passed} passed, ${failed} failed`);
      process.exit(failed || passed === 0 ? 1 : 0);
    },
  };
}
