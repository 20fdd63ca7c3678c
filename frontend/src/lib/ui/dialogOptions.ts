// What the confirmation and prompt dialogs are asked with (stores/dialogs.ts opens them).

export interface ConfirmOptions {
  title: string;
  message?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  /** The confirm button in the danger colour (deleting, closing with changes). */
  danger?: boolean;
  testId?: string;
}

export interface PromptOptions {
  title: string;
  message?: string;
  label?: string;
  initial?: string;
  placeholder?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  /** A text under the field while the value is not acceptable; null when it is. */
  validate?: (value: string) => string | null;
  testId?: string;
}
