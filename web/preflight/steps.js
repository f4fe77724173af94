// The long loops of the pre-flight check are generators that yield between slices of
// their work. The check runs them with pauses, so that a key typed during the check of a
// very large article waits for one slice, not the whole loop; callers that need the
// result at once (the upload of every image, node tests) run them straight through.

// Runs a generator to its end at once; its return value.
export function runSteps(steps) {
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
  }
}

// Runs a generator to its end, awaiting `pause` whenever a slice has run `sliceMs` or more.
export async function runStepsPaused(steps, pause, sliceMs = 15) {
  let sliceStart = performance.now();
  for (;;) {
    const { done, value } = steps.next();
    if (done) return value;
    if (performance.now() - sliceStart >= sliceMs) {
      await pause();
      sliceStart = performance.now();
    }
  }
}

// Visits every item of a list (anything with a length and indexes), yielding between
// slices of `slice` items.
export function* eachInSlices(list, visit, slice = 200) {
  for (let i = 0; i < list.length; i++) {
    if (i % slice === slice - 1) yield;
    visit(list[i], i);
  }
}
