// A meter of the longest stretch during which the main page could not run a timer task
// (so could not take a key): installs `benchStallMeter()` in the main page, which starts
// a meter and returns { longest(), reset(), stop() }.
export function installStallMeter(driver) {
  return driver.executeScript(`
    window.benchStallMeter = () => {
      let last = performance.now();
      let longest = 0;
      let ticking = true;
      const tick = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (ticking) setTimeout(tick, 0);
      };
      setTimeout(tick, 0);
      return {
        longest: () => Math.max(longest, performance.now() - last),
        reset: () => { longest = 0; last = performance.now(); },
        stop: () => { ticking = false; },
      };
    };`);
}
