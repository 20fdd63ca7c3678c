// The terminal bell as the preferences choose it: nothing, a short flash of
// the terminal, or a beep made with the Web Audio API (no sound file).

export type BellMode = 'off' | 'visual' | 'audible';

export const FLASH_MS = 150;
const BEEP_HZ = 880;
const BEEP_S = 0.12;

type AudioContextLike = Pick<AudioContext, 'createOscillator' | 'createGain' | 'currentTime' | 'destination' | 'state' | 'resume'>;

let shared: AudioContextLike | null = null;

function audioContext(): AudioContextLike | null {
  if (shared) return shared;
  const Ctor = (globalThis as { AudioContext?: new () => AudioContext }).AudioContext;
  if (!Ctor) return null;
  shared = new Ctor();
  return shared;
}

/** A short sine beep with a soft start and end; nothing where Web Audio is missing. */
export function beep(ctx: AudioContextLike | null = audioContext()): boolean {
  if (!ctx) return false;
  if (ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  const t = ctx.currentTime;
  osc.type = 'sine';
  osc.frequency.value = BEEP_HZ;
  gain.gain.setValueAtTime(0, t);
  gain.gain.linearRampToValueAtTime(0.2, t + 0.01);
  gain.gain.linearRampToValueAtTime(0, t + BEEP_S);
  osc.connect(gain);
  gain.connect(ctx.destination);
  osc.start(t);
  osc.stop(t + BEEP_S);
  return true;
}

/** Flashes the element: the "bell-flash" class for FLASH_MS (restarted by a bell during a flash). */
export function flash(el: HTMLElement, ms = FLASH_MS): void {
  el.classList.remove('bell-flash');
  // Reading the layout restarts the class's animation.
  void el.offsetWidth;
  el.classList.add('bell-flash');
  const timers = el as HTMLElement & { __bellTimer?: ReturnType<typeof setTimeout> };
  clearTimeout(timers.__bellTimer);
  timers.__bellTimer = setTimeout(() => el.classList.remove('bell-flash'), ms);
}

/** What one bell does in the given mode. */
export function ring(mode: string, el: HTMLElement | undefined, sound: () => unknown = beep): void {
  if (mode === 'visual' && el) flash(el);
  else if (mode === 'audible') sound();
}
