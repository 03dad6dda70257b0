// The workspace page with the parts subsystems show of each other put into
// their slots: a message row (chat) opens the member menu, which the members
// subsystem above chat owns.
import { MessageMemberMenuSlot, type MessageMemberMenu } from '../chat/message/memberMenuSlot';
import { MemberContextMenu } from '../members/menu/MemberContextMenu';
import { WorkspacePage } from './WorkspacePage';

const memberMenu: MessageMemberMenu = (props) => <MemberContextMenu {...props} />;

export function SignedInWorkspace() {
  return (
    <MessageMemberMenuSlot.Provider value={memberMenu}>
      <WorkspacePage />
    </MessageMemberMenuSlot.Provider>
  );
}
