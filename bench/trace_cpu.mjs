// Where a page's main thread spends a measured stretch: a Chromium trace of
// the stretch, read for the thread's time on the processor (the trace's
// thread durations) against the time its tasks took by the clock. When the
// two differ, the thread was ready to run but waited for a processor that
// other threads and processes had.
//
//   const summary = await traceCpu(browser, async () => { ... page work ... });
//
// The page marks the stretch itself with performance.mark('bench-start') and
// performance.mark('bench-end'); the summary is of the renderer main thread
// that made the marks: { window, busy, cpu, others } in ms, where busy is
// the clock time inside its tasks and others the processor time of every
// other traced thread of the browser in the same stretch.

const CATEGORIES = ['blink.user_timing', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel'].join(',');

export async function traceCpu(browser, work) {
  const events = [];
  const collect = (msg) => {
    if (msg.method === 'Tracing.dataCollected') events.push(...msg.params.value);
  };
  browser.listeners.add(collect);
  try {
    await browser.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' });
    const result = await work();
    const complete = browser.waitEvent('Tracing.tracingComplete', undefined);
    await browser.send('Tracing.end');
    await complete;
    return { result, summary: summarize(events) };
  } finally {
    browser.listeners.delete(collect);
  }
}

/** Sums complete events per thread over [start, end], nested ones counted once. */
function threadTimes(events, start, end) {
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || e.dur === undefined) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const times = new Map();
  for (const [key, list] of byThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    let busy = 0;
    let cpu = 0;
    let coveredTo = -Infinity;
    for (const e of list) {
      const from = Math.max(e.ts, start);
      const to = Math.min(e.ts + e.dur, end);
      if (to <= from || e.ts < coveredTo) continue; // outside, or inside a task already counted
      coveredTo = e.ts + e.dur;
      const share = e.dur > 0 ? (to - from) / e.dur : 1;
      busy += to - from;
      cpu += (e.tdur ?? e.dur) * share;
    }
    times.set(key, { busy, cpu });
  }
  return times;
}

function summarize(events) {
  const marks = (name) => events.filter((e) => e.name === name);
  const [start] = marks('bench-start');
  const ends = marks('bench-end');
  if (!start || ends.length === 0) throw new Error('the traced page made no bench-start and bench-end marks');
  const end = Math.max(...ends.map((e) => e.ts));
  const main = `${start.pid}:${start.tid}`;
  const times = threadTimes(events, start.ts, end);
  const own = times.get(main) ?? { busy: 0, cpu: 0 };
  let others = 0;
  for (const [key, t] of times) if (key !== main) others += t.cpu;
  const ms = (us) => us / 1000;
  return { window: ms(end - start.ts), busy: ms(own.busy), cpu: ms(own.cpu), others: ms(others) };
}
