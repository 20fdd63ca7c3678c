// Web addresses open outside the page: in the system browser from the
// desktop window, in a new browser window in browser mode.

import { inDesktop } from '../bridge/core';
import { reporting } from '../bridge/errors';
import { browserOpenURL } from '../bridge/services';

export function openExternal(url: string): void {
  if (inDesktop()) browserOpenURL(url).catch(reporting(`open ${url}`));
  else window.open(url, '_blank', 'noopener');
}
