export { ReportMessageModal } from './ReportMessageModal';
export { sendReport } from './reportSequence';
