// What every caller of the report dialog does with the service's answer.
import { isAxiosError } from 'axios';
import { getApiErrorMessage, translate } from '../../core/i18n';
import { toast } from '../../core/stores';

/**
 * Sends a report and tells the user how it went. True when the dialog may
 * close: the report was taken, or the service already holds one (409).
 */
export async function sendReport(send: () => Promise<unknown>): Promise<boolean> {
  try {
    await send();
    toast.success(translate('chat.reportSent'));
    return true;
  } catch (error) {
    if (isAxiosError(error) && error.response?.status === 409) {
      toast.info(translate('chat.reportAlreadySent'));
      return true;
    }
    toast.error(getApiErrorMessage(error, 'chat.reportFailed'));
    return false;
  }
}
