// The ids of the demo's users, servers, roles and categories, which every
// fixture and many tests name.
export const fixtureIds = {
  users: {
    alice: '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e01',
    bob: '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e02',
    carol: '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e03',
    dave: '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e04',
  },
  servers: {
    lounge: '8a2b3c4d-5e6f-4a7b-9c8d-1e2f3a4b5c01',
    studyHall: '8a2b3c4d-5e6f-4a7b-9c8d-1e2f3a4b5c02',
  },
  loungeRoles: {
    everyone: '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d01',
    moderator: '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d02',
  },
  loungeCategories: {
    chat: 'bd5e6f7a-8b9c-4dae-afb0-4b5c6d7e8f01',
    voice: 'bd5e6f7a-8b9c-4dae-afb0-4b5c6d7e8f02',
  },
} as const;
