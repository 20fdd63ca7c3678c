// One edited remote file: loading it, the dirty mark, and saving.

import { errorText } from '../bridge/errors';

export interface DocumentApi {
  read(path: string): Promise<string>;
  write(path: string, text: string): Promise<void>;
  /** Sets the tab's unsaved-changes dot. */
  markTab(dirty: boolean): void;
  /** A blocking message. */
  alert(text: string): Promise<void>;
}

export const TOO_LARGE_PREFIX = 'FILE_TOO_LARGE:';

export class RemoteDocument {
  loading = $state(true);
  error = $state('');
  tooLarge = $state(false);
  dirty = $state(false);
  saving = $state(false);
  /** The text read, for the editor to start with. */
  initial = '';
  /** Counts changes, so that an edit made while a save runs keeps the mark. */
  #version = 0;

  constructor(
    readonly path: string,
    private api: DocumentApi,
  ) {}

  async load(): Promise<boolean> {
    try {
      this.initial = await this.api.read(this.path);
      return true;
    } catch (err) {
      const text = errorText(err);
      if (text.startsWith(TOO_LARGE_PREFIX)) this.tooLarge = true;
      else this.error = text;
      return false;
    } finally {
      this.loading = false;
    }
  }

  /** The document changed. */
  changed(): void {
    this.#version++;
    if (!this.dirty) {
      this.dirty = true;
      this.api.markTab(true);
    }
  }

  get canSave(): boolean {
    return this.dirty && !this.saving;
  }

  /** Writes the text when there are unsaved changes and no save runs; edits stay on a failure. */
  async save(text: () => string | null): Promise<void> {
    if (!this.canSave) return;
    const content = text();
    if (content === null) return;
    this.saving = true;
    const version = this.#version;
    try {
      await this.api.write(this.path, content);
      if (this.#version === version) {
        this.dirty = false;
        this.api.markTab(false);
      }
    } catch (err) {
      await this.api.alert(`Save failed: ${errorText(err)}`);
    } finally {
      this.saving = false;
    }
  }
}
