// The administration screens use the one dialog frame of the client.
export { ModalFrame, type ModalFrameProps } from '../../core/ui/ModalFrame';
