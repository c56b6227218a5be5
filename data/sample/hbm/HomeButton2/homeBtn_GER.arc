home-button menu archive homeBtn_GER.arc for the host's menu library, which reads none of it
