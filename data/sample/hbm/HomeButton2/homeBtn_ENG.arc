home-button menu archive homeBtn_ENG.arc for the host's menu library, which reads none of it
