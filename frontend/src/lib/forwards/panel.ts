// The forwards panel's state and actions for one host: the stored
// definitions, the running forwards, the form, the notice line and the
// traffic figures. ForwardsView.svelte draws it.

import { get, writable, type Readable } from 'svelte/store';
import { errorText, ignoring } from '../bridge/errors';
import * as api from '../bridge/forwards';
import type { ActiveForward, ForwardConfig, ForwardStats } from '../bridge/types';
import { initialForm, formFromConfig, listensBeyondLoopback, recordFromForm, validateForm, type ForwardForm } from './rows';

export const NOTICE_MS = 3000;
export const STATS_INTERVAL_MS = 2000;

export interface ForwardsApi {
  listForwards(hostId: string): Promise<ForwardConfig[]>;
  listActiveForwards(hostId: string): Promise<ActiveForward[]>;
  startForward(hostId: string, cfg: ForwardConfig): Promise<string>;
  stopForward(fwdId: string): Promise<void>;
  saveForward(cfg: ForwardConfig): Promise<string>;
  deleteForward(id: string): Promise<void>;
  forwardStats(hostId: string): Promise<ForwardStats[]>;
}

export interface Notice {
  text: string;
  error: boolean;
}

export interface PanelState {
  saved: ForwardConfig[];
  active: ActiveForward[];
  loading: boolean;
  formOpen: boolean;
  editingId: string | null;
  form: ForwardForm;
  saving: boolean;
  formError: string;
  pendingDelete: string | null;
  notice: Notice | null;
  /** Counters by forward id, from the last ForwardStats. */
  stats: Record<string, ForwardStats>;
}

export interface PanelDeps {
  api?: ForwardsApi;
  /** Asked before saving a local forward that listens beyond loopback; true goes on. */
  confirmExposure?: () => Promise<boolean>;
}

/** The notice line: a new notice replaces the shown one and clears itself NOTICE_MS later. */
export function createNotice(ms = NOTICE_MS) {
  const store = writable<Notice | null>(null);
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    subscribe: store.subscribe,
    show(text: string, error = false) {
      clearTimeout(timer);
      store.set({ text, error });
      timer = setTimeout(() => store.set(null), ms);
    },
    dispose() {
      clearTimeout(timer);
    },
  };
}

export function createForwardsPanel(hostId: string, deps: PanelDeps = {}) {
  const backend = deps.api ?? api;
  const notice = createNotice();
  const state = writable<Omit<PanelState, 'notice'>>({
    saved: [],
    active: [],
    loading: false,
    formOpen: false,
    editingId: null,
    form: initialForm(),
    saving: false,
    formError: '',
    pendingDelete: null,
    stats: {},
  });
  const patch = (p: Partial<PanelState>) => state.update((s) => ({ ...s, ...p }));
  let disposed = false;
  let statsTimer: ReturnType<typeof setInterval> | undefined;

  async function load(): Promise<void> {
    patch({ loading: true });
    try {
      const [saved, active] = await Promise.all([backend.listForwards(hostId), backend.listActiveForwards(hostId)]);
      if (!disposed) patch({ saved: saved ?? [], active: active ?? [] });
    } catch (err) {
      notice.show(`Failed to load forwards: ${errorText(err)}`, true);
    } finally {
      patch({ loading: false });
    }
  }

  async function start(def: ForwardConfig): Promise<void> {
    try {
      await backend.startForward(hostId, def);
      await load();
      notice.show('Forward started');
      // Its figures at once rather than at the next turn of the timer.
      if (statsTimer !== undefined) void refreshStats();
    } catch (err) {
      notice.show(`Could not start: ${errorText(err)}`, true);
    }
  }

  async function stop(fwdId: string): Promise<void> {
    try {
      await backend.stopForward(fwdId);
      await load();
      notice.show('Forward stopped');
    } catch (err) {
      notice.show(`Could not stop: ${errorText(err)}`, true);
    }
  }

  async function confirmDelete(id: string): Promise<void> {
    try {
      await backend.deleteForward(id);
      patch({ pendingDelete: null });
      await load();
      notice.show('Deleted');
    } catch (err) {
      // The row stays pending.
      notice.show(`Delete failed: ${errorText(err)}`, true);
    }
  }

  function closeForm(): void {
    patch({ form: initialForm(), editingId: null, formError: '', formOpen: false });
  }

  async function save(): Promise<void> {
    const s = get(state);
    patch({ formError: '' });
    const invalid = validateForm(s.form);
    if (invalid) {
      patch({ formError: invalid });
      return;
    }
    const record = recordFromForm(s.form, hostId, s.editingId);
    if (listensBeyondLoopback(record) && deps.confirmExposure && !(await deps.confirmExposure())) return;
    patch({ saving: true });
    try {
      await backend.saveForward(record);
      await load();
      closeForm();
      notice.show(s.editingId ? 'Port forward updated' : 'Port forward saved');
    } catch (err) {
      patch({ formError: errorText(err) });
    } finally {
      patch({ saving: false });
    }
  }

  /** Reads the counters; a set of running forwards that changed meanwhile (auto-start, a lost connection) reloads. */
  async function refreshStats(): Promise<void> {
    try {
      const list = await backend.forwardStats(hostId);
      if (disposed) return;
      const byId: Record<string, ForwardStats> = {};
      for (const st of list) byId[st.fwd_id] = st;
      const s = get(state);
      patch({ stats: byId });
      const known = new Set(s.active.map((a) => a.fwd_id));
      if (!s.loading && (known.size !== list.length || list.some((st) => !known.has(st.fwd_id)))) void load();
    } catch (err) {
      ignoring(`read the traffic of the forwards of ${hostId}`)(err);
    }
  }

  return {
    state: { subscribe: state.subscribe } as Readable<Omit<PanelState, 'notice'>>,
    notice: { subscribe: notice.subscribe } as Readable<Notice | null>,
    load,
    start,
    stop,
    save,
    closeForm,
    confirmDelete,
    askDelete: (id: string) => patch({ pendingDelete: id }),
    cancelDelete: () => patch({ pendingDelete: null }),
    /** New Forward: the form as it is, which holds the initial values after Cancel or a save. */
    openNew: () => patch({ formOpen: true }),
    edit(def: ForwardConfig) {
      patch({ form: formFromConfig(def), editingId: def.id ?? null, formError: '', saving: false, formOpen: true });
    },
    setForm(fields: Partial<ForwardForm>) {
      state.update((s) => ({ ...s, form: { ...s.form, ...fields } }));
    },
    /** The host's connection changed: forwards of a lost connection leave at once, then everything is read again. */
    connectionChanged(connected: boolean) {
      if (!connected) patch({ active: [], stats: {} });
      void load();
    },
    /** Reads the counters now and every STATS_INTERVAL_MS while on (the panel is visible). */
    setStatsPolling(on: boolean) {
      clearInterval(statsTimer);
      statsTimer = undefined;
      if (!on || disposed) return;
      void refreshStats();
      statsTimer = setInterval(() => void refreshStats(), STATS_INTERVAL_MS);
    },
    refreshStats,
    dispose() {
      disposed = true;
      clearInterval(statsTimer);
      notice.dispose();
    },
  };
}

export type ForwardsPanel = ReturnType<typeof createForwardsPanel>;
