home-button menu archive homeBtn_NED.arc for the host's menu library, which reads none of it
