import { afterEach, describe, expect, it, vi } from 'vitest';
import { beep, FLASH_MS, ring } from './bell';

afterEach(() => vi.useRealTimers());

describe('terminal bell', () => {
  it('off does nothing, visual flashes the terminal, audible beeps', () => {
    vi.useFakeTimers();
    const el = document.createElement('div');
    const sound = vi.fn();
    ring('off', el, sound);
    expect(el.classList.contains('bell-flash')).toBe(false);
    expect(sound).not.toHaveBeenCalled();
    ring('visual', el, sound);
    expect(el.classList.contains('bell-flash')).toBe(true);
    vi.advanceTimersByTime(FLASH_MS);
    expect(el.classList.contains('bell-flash')).toBe(false);
    ring('audible', el, sound);
    expect(sound).toHaveBeenCalledTimes(1);
    expect(el.classList.contains('bell-flash')).toBe(false);
  });

  it('beeps with an oscillator through a gain, started and stopped', () => {
    const osc = { type: '', frequency: { value: 0 }, connect: vi.fn(), start: vi.fn(), stop: vi.fn() };
    const gain = { gain: { setValueAtTime: vi.fn(), linearRampToValueAtTime: vi.fn() }, connect: vi.fn() };
    const ctx = { createOscillator: () => osc, createGain: () => gain, currentTime: 1, destination: {}, state: 'running', resume: vi.fn() };
    expect(beep(ctx as never)).toBe(true);
    expect(osc.frequency.value).toBe(880);
    expect(osc.connect).toHaveBeenCalledWith(gain);
    expect(gain.connect).toHaveBeenCalledWith(ctx.destination);
    expect(osc.start).toHaveBeenCalledWith(1);
    expect(osc.stop.mock.calls[0][0]).toBeGreaterThan(1);
    expect(beep(null)).toBe(false);
  });
});
